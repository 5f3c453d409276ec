// The local PC speaker, for the door's tunes.
#pragma once

namespace doorkit {

// Starts or changes the tone; 18 Hz or less changes nothing.
void LocalSound(int hz);
void LocalNoSound();

}  // namespace doorkit
