#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// sway's IPC socket (the path in $SWAYSOCK): one request and its answer per connection, each message a
// header ("i3-ipc", the payload's length and the message type, both 32-bit in the machine's order) and a
// JSON payload. Every call is bounded: a sway that is stopped or busy costs at most its timeout.
namespace SwayIpc {

constexpr uint32_t getConfig = 9; // GET_CONFIG: the main configuration file as sway loaded it
// How long a report waits for sway: it answers in milliseconds when it runs at all.
constexpr double answerWait = 1.5;

// The socket the session's sway listens on ($SWAYSOCK); empty outside sway.
QString socketPath();
// Sends one message and returns the answer's payload; none when sway does not answer in full within
// `timeout` seconds, or answers with another type.
std::optional<QByteArray> ask(const QString& socket, uint32_t type, const QByteArray& payload, double timeout);
// The text of sway's main configuration file as it last loaded it (the files it includes are not in it).
std::optional<QString> configText(const QString& socket, double timeout = answerWait);

} // namespace SwayIpc
