/*
 * Reads a file through one DOS handle and a stop flag that lasts until the next open. The first
 * failed seek or short read sets the flag; from then on seek does nothing and read only writes
 * zeros. readInt16 and skip go through read, so they behave alike. Call open first.
 */
#include "content/data_reader.h"

#include <cstring>

#include "content/layout.h"

bool DataReader::open() {
    handle_ = pc::dos::openFile(DATA_FILE_NAME);
    stopped_ = handle_ == pc::dos::NO_HANDLE;
    return !stopped_;
}

void DataReader::close() {
    if (handle_ != pc::dos::NO_HANDLE) {
        pc::dos::closeFile(handle_);
        handle_ = pc::dos::NO_HANDLE;
    }
    stopped_ = true;
}

void DataReader::seek(int32_t offset) {
    if (!stopped_ && !pc::dos::seek(handle_, offset)) {
        stopped_ = true;
    }
}

int32_t DataReader::read(void* destination, int32_t count) {
    if (count <= 0) {
        return 0;
    }
    int32_t got = 0;
    if (!stopped_) {
        got = pc::dos::read(handle_, destination, count);
        // A negative result counts as nothing read, which keeps the memset below inside the
        // destination.
        if (got < 0) {
            got = 0;
        }
        if (got < count) {
            stopped_ = true;
        }
    }
    std::memset(static_cast<uint8_t*>(destination) + got, 0, static_cast<size_t>(count - got));
    return got;
}

bool DataReader::readInt16(int16_t& value) {
    uint8_t bytes[2];
    bool complete = read(bytes, 2) == 2;
    // Low byte first: 0x39, 0x30 gives 0x3039, 12345.
    value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    return complete;
}

void DataReader::skip(int32_t count) {
    // Short distances only (the rest of a label): read them into a scratch row.
    uint8_t scratch[256];
    // Skipping 300 bytes reads 256, then 44.
    while (count > 0) {
        int32_t step = count < static_cast<int32_t>(sizeof scratch)
                           ? count
                           : static_cast<int32_t>(sizeof scratch);
        read(scratch, step);
        count -= step;
    }
}
