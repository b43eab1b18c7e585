#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "DeviceFrame.h"

// The module's storage memory: 240 numbered files kept as the exact bytes received, in
// 64 KiB blocks of a 16 MiB memory whose first two blocks hold the module's own index.
class ModuleStore {
public:
    static constexpr int kFileCount = 240;
    static constexpr int kPageSize = 256;
    static constexpr int kBlockSize = 65536;
    static constexpr int kPagesPerBlock = kBlockSize / kPageSize;
    static constexpr int kBlockCount = 256;
    static constexpr int kReservedBlocks = 2;
    static constexpr int kIndexSize = 512;
    static constexpr uint8_t kReservedOwner = 0xFF;  // a block of the index itself

    ModuleStore();

    static bool ValidNumber(int number) { return number >= 1 && number <= kFileCount; }
    static int BlocksFor(int pages) { return (pages + kPagesPerBlock - 1) / kPagesPerBlock; }

    bool Has(int number) const;
    const std::vector<uint8_t>& File(int number) const;  // empty when the number holds none
    int Pages(int number) const;
    int FileCount() const;
    int FreeBlocks() const;

    // Makes room for a file of `pages` pages, replacing what the number held.
    DeviceStatus Begin(int number, int pages);
    // Copies `size` bytes to `offset` of a begun file; they must lie inside it.
    DeviceStatus Write(int number, int offset, const uint8_t* data, int size);
    DeviceStatus Delete(int number);
    void Format();
    // Puts a whole file in place (a file written earlier, or one a test starts with); its
    // size is rounded up to whole pages. False when it does not fit.
    bool Put(int number, std::vector<uint8_t> bytes);

    // Block owners (256 bytes: 0 free, 0xFF index, else the file number), the first block of
    // each file (240 bytes), then file count and free blocks; the rest is 0xFF.
    std::array<uint8_t, kIndexSize> IndexTable() const;

    // Keeps the files in `folder` as 001.bin .. 240.bin between runs; Load puts what is
    // there, Save writes the numbers changed since.
    void Load(const QString& folder);
    bool Save();

private:
    struct Entry {
        std::vector<uint8_t> bytes;
        bool dirty = false;
    };
    void Release(int number);
    bool Allocate(int number, int blocks);
    QString PathOf(int number) const;

    std::array<Entry, kFileCount + 1> files_;  // index 0 unused
    std::array<uint8_t, kBlockCount> owner_{};
    QString folder_;
};
