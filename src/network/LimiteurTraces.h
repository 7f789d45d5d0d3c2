// The trace lines that outside input causes, held to a pace per sender, so that a program that
// floods the input lines (malformed or repeated datagrams) cannot fill the disk with the log. Past
// kLignesParSeconde lines of one sender in a second, its lines are left out, and one line a second
// says how many were. Only lines are held back: every datagram is still read and every order is
// acted on.
//
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>

#include <QHostAddress>
#include <QString>

namespace LimiteurTraces {

constexpr int32_t kLignesParSeconde = 20;
// Senders followed one by one; past that many in the same second, the others share one pace.
constexpr int32_t kExpediteursMax = 256;

// Writes the line (the trace log's list -1, both codes -1) unless its sender is past its pace. A
// null sender (a message typed in the options window, a device) is never held back.
void Tracer(const QHostAddress& expediteur, const QString& sTexte, bool bIncident = false);

// Writes at once how many lines of each sender were left out (the end of the run; the pace's own
// timer does it otherwise, once a second while lines are left out).
void Bilan();

// Forgets every sender (tests start from a new run's state).
void Reinitialiser();

}  // namespace LimiteurTraces
