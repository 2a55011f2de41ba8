/*
 * Copies text to the clipboard only when it is 1 to 20 ASCII digits. Anything else is rejected
 * with a fixed message, a clipboard failure passes on its own error text, and success answers
 * null.
 */
#include "host/copy_text.h"

#include "host/messages.h"
#include "host/unicode_text.h"
#include "platform/clipboard.h"

namespace kovalt {

CommandResult copy_text(platform::AppHandle& app, const std::string& text) {
  const bool account_id = !text.empty() && text.size() <= 20 && is_ascii_digits(text);
  if (!account_id) return ErrorText{std::string(messages::nothing_to_copy)};
  if (auto copied = platform::copy_to_clipboard(app, text); !copied) return ErrorText{copied.error()};
  return nlohmann::json(nullptr);
}

}  // namespace kovalt
