#pragma once

#include <QString>
#include <vector>

#include "SlotList.h"
#include "StationLog.h"

// The images of a list as they were when the station started: each read once into a sealed
// memory file, so that an image changed or replaced on disk afterwards changes nothing that is
// written, verified or recorded. A list never exceeds what one module holds (16 MiB).
class ListSnapshot {
public:
    ListSnapshot() = default;
    ~ListSnapshot();
    ListSnapshot(const ListSnapshot&) = delete;
    ListSnapshot& operator=(const ListSnapshot&) = delete;

    // Reads every image of `slots`; false with the message of the first that cannot be read
    // or is not a valid image now.
    bool Take(const SlotList& slots, Text& error);
    // The same slots, each leading to its copy.
    const SlotList& Slots() const { return slots_; }
    // The images as the records name them, with the hash of the bytes written.
    const std::vector<ListedFile>& Files() const { return files_; }

private:
    SlotList slots_;
    std::vector<ListedFile> files_;
    std::vector<int> fds_;
};
