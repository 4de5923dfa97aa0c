#pragma once
#include <QString>

// The one check of an address a user types for a server or a device: what goes between
// "http://" and the path, or after a printer's "TCP:" or "BT:", and nothing else. Text that
// would add a path, a query, a user or a second host is refused.
namespace HostAddress {

// A host name (letters, digits and hyphens in dot-separated labels), an IPv4 address or an
// IPv6 address in brackets, optionally followed by ":" and a port from 1 to 65535:
// "printer.local", "10.0.0.5:8080", "[fe80::1]:8443".
bool isHost(const QString& text);

// A Bluetooth device address: six pairs of hexadecimal digits joined by ":".
bool isBluetoothAddress(const QString& text);

// The receipt printer's address: a host as above, "TCP:" and a host, "BT:" and a Bluetooth
// address, or a bare Bluetooth address.
bool isPrinterAddress(const QString& text);

}
