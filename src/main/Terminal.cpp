/*
 * Sends text both to the log and to a terminal stream, flushing after each message.
 */
#include "main/Terminal.h"

namespace Terminal {

void Write(FILE* stream, const std::string& text) {
    Log::GetLog().Write(Log::Severity::Info, text);
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

Echo::Echo(FILE* stream)
    : m_connection(sigc::connection(Log::GetLog().listeners.connect(
          [stream](Time::DateTime, Log::Severity level, std::string_view message) {
              if (level != Log::Severity::Info)
                  return;
              // A string_view need not end in a null byte, so the length is passed. The newline is
              // added only where missing.
              std::fwrite(message.data(), 1, message.size(), stream);
              if (message.empty() || message.back() != '\n')
                  std::fputc('\n', stream);
              std::fflush(stream);
          }))) {}

} // namespace Terminal
