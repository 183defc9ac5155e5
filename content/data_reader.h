// Sequential reading of "data" for the loaders. The file is taken exactly as
// stored; nothing here reports a failure. Once a seek fails or a read comes
// back short, nothing more is read from the file, and every destination byte
// that was not read is set to 0, so a damaged book fills the page model with
// zeros instead of leaving stale or random bytes behind.
#pragma once

#include <cstdint>

#include "platform/pc.h"

class DataReader {
  public:
    // Opens "data" afresh; false when it cannot be opened (nothing is read then).
    bool open();
    // Closes the file. Every loader calls it before it returns.
    void close();

    // Moves to an absolute offset.
    void seek(int32_t offset);
    // Reads count bytes into destination in one request; the number actually
    // read. The bytes after those are set to 0.
    int32_t read(void* destination, int32_t count);
    // A little-endian signed 16-bit value; false when fewer than its two bytes
    // could be read (value then holds what was read, zeros for the rest).
    bool readInt16(int16_t& value);
    // Reads count bytes and drops them, so what follows is read from its place.
    void skip(int32_t count);

  private:
    pc::dos::Handle handle_ = pc::dos::NO_HANDLE;
    bool stopped_ = false;  // a seek failed or a read came back short
};
