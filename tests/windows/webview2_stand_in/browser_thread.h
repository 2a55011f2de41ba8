// WebView2's threading rules, as the stand-in holds the launcher to them: every call on the thread that
// created the environment; completions and events later, through that thread's message loop, never inside
// the call that caused them; no message loop of the launcher's own inside a handler; and everything handed
// out released by the time the process ends.
#pragma once

#include <functional>
#include <string>

namespace kovalt::webview2_stand_in {

// The calling thread becomes the browser's; its message loop delivers everything from here on.
void bind_browser_thread();
// True on the browser's thread; otherwise records the breach (the caller answers RPC_E_WRONG_THREAD).
bool on_browser_thread(const char* method);
bool on_browser_thread_quietly();

// Runs fn on the browser's thread from its message loop, after what is queued already (or after delay_ms).
void later(std::function<void()> fn);
void later(unsigned delay_ms, std::function<void()> fn);

// Invokes one of the launcher's handlers. A marker message posted just before must not be dispatched before
// the handler returns (else the handler ran a message loop); a handler that does not return within
// a few seconds is recorded as blocked.
void deliver(const char* handler, const std::function<void()>& invoke);
// The handler being run, or null.
const char* handler_running();
// Lets the thread's messages be dispatched for a while, as a modal dialog does.
void run_modal_loop(unsigned ms);

// Bookkeeping of what was handed out (objects) and taken in (the launcher's handlers).
void object_made(const char* type);
void object_freed(const char* type);
void handler_taken(const char* kind);
void handler_let_go(const char* kind);
// The browser process of the stand-in ends (after the last controller closed, or when it fails).
void browser_process_ended();
bool browser_process_has_ended();
// Written when the process ends: what was still held, and whether the browser had ended first.
void record_process_end();

}  // namespace kovalt::webview2_stand_in
