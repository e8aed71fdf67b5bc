#pragma once

#include <string>
#include <string_view>

namespace passgen {

// A Wi-Fi network's name (SSID) takes 1 to 32 bytes.
inline constexpr std::size_t longest_network_name = 32;

// The text of a QR code that joins a WPA network:
// WIFI:T:WPA;S:<name>;P:<password>;; with \ ; , : and " escaped by a
// backslash in both fields, as phones read it; a name of hex digits alone
// in double quotes, since phones would read it as hex bytes; and H:true;
// for a network that does not announce its name.
std::string wifi_code_text(std::string_view network, std::string_view password,
                           bool hidden = false);

}  // namespace passgen
