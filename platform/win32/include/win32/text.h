#pragma once
// Texts cross this layer's edges in UTF-8 and are UTF-16 inside, as the
// system's wide calls take them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// Nothing when text is not valid UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view text);
// Nothing when text holds an unpaired surrogate.
std::optional<std::string> utf8FromWide(std::wstring_view text);
// The system's description of an error code (a Win32 error or an HRESULT),
// without its trailing line break; a generic text for an unknown code.
std::string errorText(std::uint32_t code);
// Overwrites the characters of a buffer that held a secret, then empties it.
void wipe(std::string& secret);

} // namespace platform::win32
