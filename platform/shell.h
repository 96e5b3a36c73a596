// Opening web pages and mail through the desktop's handler (xdg-open), started directly with an
// argument vector, never through a shell.
#pragma once

namespace kiv_win32 {

// Opens an http, https or mailto link; other texts are refused and logged, an empty one ignored.
void openURL(const char* url);
// Opens "mailto:<to>?Subject=<subject>&body=<body>" (the parts unescaped); false (logged) when
// the handler cannot be started.
bool sendMail(const char* to, const char* subject, const char* body);

// Collects handlers that have ended, without waiting.
void reapOpeners();
// Waits until every started handler has ended (tests).
void waitForOpeners();

} // namespace kiv_win32
