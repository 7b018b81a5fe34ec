// The order in which the search lists VISA resources: by interface kind, then numerically by board
// (and for LAN descriptors by IPv4 address), so that one kind and board stay together.
#pragma once

#include <QString>

// True when descriptor `a` sorts before `b`. A strict weak ordering: descriptors of different
// kinds compare by their upper-cased kinds; LAN descriptors by (board, four address numbers);
// VXI, GPIB, SOCKET, BACKPLANE, PXI and ASRL by board; every other kind by plain text.
bool resourceLessThan(const QString &a, const QString &b);
