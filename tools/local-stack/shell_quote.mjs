// A text as one word of a POSIX shell command line.
export const shellQuote = (text) => `'${text.replace(/'/g, `'\\''`)}'`;
