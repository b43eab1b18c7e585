/*
 * Keeps numbered files in memory together with a block map that says which file owns each block.
 * Begin reserves blocks and a zeroed buffer, Write fills it, and Release undoes both, so the map
 * and the buffers have to change together. Load and Save mirror the files to a folder; a dirty
 * flag per number tells Save what to write or remove.
 */
#include "ModuleStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

// The owner 0xFF lies above the highest file number, 240, and is not 0, so the index blocks are
// never counted as free or released with a file. That leaves 254 blocks for files.
ModuleStore::ModuleStore() {
    for (int block = 0; block < kReservedBlocks; ++block) owner_[block] = kReservedOwner;
}

bool ModuleStore::Has(int number) const {
    return ValidNumber(number) && !files_[number].bytes.empty();
}

// The shared empty vector gives the returned reference something to refer to when the number is
// out of range.
const std::vector<uint8_t>& ModuleStore::File(int number) const {
    static const std::vector<uint8_t> none;
    return ValidNumber(number) ? files_[number].bytes : none;
}

int ModuleStore::Pages(int number) const {
    // The division is exact, because Begin sizes each buffer in whole pages.
    return static_cast<int>(File(number).size() / kPageSize);
}

int ModuleStore::FileCount() const {
    int count = 0;
    for (int number = 1; number <= kFileCount; ++number) count += Has(number) ? 1 : 0;
    return count;
}

int ModuleStore::FreeBlocks() const {
    return static_cast<int>(std::count(owner_.begin(), owner_.end(), 0));
}

// The number must be valid, which the callers check. Setting dirty on an emptied entry is what
// makes Save delete its file on disk.
void ModuleStore::Release(int number) {
    for (uint8_t& owner : owner_)
        if (owner == number) owner = 0;
    files_[number].bytes.clear();
    files_[number].dirty = true;
}

bool ModuleStore::Allocate(int number, int blocks) {
    // Tested before any block is taken, so a refusal leaves the map as it was. Blocks are taken
    // from the lowest free one up and need not be adjacent.
    if (blocks > FreeBlocks()) return false;
    for (uint8_t& owner : owner_) {
        if (blocks == 0) break;
        if (owner == 0) {
            owner = static_cast<uint8_t>(number);
            --blocks;
        }
    }
    return true;
}

DeviceStatus ModuleStore::Begin(int number, int pages) {
    if (!ValidNumber(number) || pages < 1) return kStatusFileError;
    const int held = static_cast<int>(std::count(owner_.begin(), owner_.end(), number));
    // The blocks the number already holds count as room, since they are released next. With 1 free
    // and 3 held, 1024 pages (4 blocks) fit. A refusal comes before Release, so the old file
    // survives it.
    if (BlocksFor(pages) > FreeBlocks() + held) return kStatusNoSpace;
    Release(number);
    Allocate(number, BlocksFor(pages));
    files_[number].bytes.assign(static_cast<size_t>(pages) * kPageSize, 0);
    return kStatusOk;
}

DeviceStatus ModuleStore::Write(int number, int offset, const uint8_t* data, int size) {
    if (!Has(number)) return kStatusFileError;
    std::vector<uint8_t>& bytes = files_[number].bytes;
    // Negative values are ruled out first, as they would turn huge in the unsigned sum. A write
    // ending exactly at the last byte is accepted.
    if (offset < 0 || size < 0 || static_cast<size_t>(offset) + size > bytes.size())
        return kStatusFileError;
    std::copy(data, data + size, bytes.begin() + offset);
    files_[number].dirty = true;
    return kStatusOk;
}

DeviceStatus ModuleStore::Delete(int number) {
    if (!ValidNumber(number)) return kStatusFileError;
    // Deleting an empty number succeeds too, without marking it dirty.
    if (Has(number)) Release(number);
    return kStatusOk;
}

void ModuleStore::Format() {
    // Empty numbers are released as well, so each one turns dirty and Save removes whatever file
    // it has in the folder.
    for (int number = 1; number <= kFileCount; ++number) Release(number);
}

bool ModuleStore::Put(int number, std::vector<uint8_t> bytes) {
    if (!ValidNumber(number) || bytes.empty()) return false;
    // 300 bytes become 2 pages; the last 212 bytes stay zero from Begin.
    const int pages = static_cast<int>((bytes.size() + kPageSize - 1) / kPageSize);
    if (Begin(number, pages) != kStatusOk) return false;
    std::copy(bytes.begin(), bytes.end(), files_[number].bytes.begin());
    return true;
}

std::array<uint8_t, ModuleStore::kIndexSize> ModuleStore::IndexTable() const {
    std::array<uint8_t, kIndexSize> table;
    table.fill(0xFF);
    std::copy(owner_.begin(), owner_.end(), table.begin());
    for (int number = 1; number <= kFileCount; ++number) {
        const auto first = std::find(owner_.begin(), owner_.end(), number);
        // File 1 lands at index 256 and file 240 at 495. A 0 can mean "no file" because block 0
        // belongs to the index.
        table[kBlockCount + number - 1] =
            first == owner_.end() ? 0 : static_cast<uint8_t>(first - owner_.begin());
    }
    table[kBlockCount + kFileCount] = static_cast<uint8_t>(FileCount());
    table[kBlockCount + kFileCount + 1] = static_cast<uint8_t>(FreeBlocks());
    return table;
}

QString ModuleStore::PathOf(int number) const {
    return folder_ + QStringLiteral("/%1.bin").arg(number, 3, 10, QLatin1Char('0'));
}

void ModuleStore::Load(const QString& folder) {
    folder_ = folder;
    QDir().mkpath(folder_);
    for (int number = 1; number <= kFileCount; ++number) {
        QFile file(PathOf(number));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        Put(number, std::vector<uint8_t>(data.begin(), data.end()));
        // Put marked the entry dirty through Begin; clearing it keeps Save from rewriting a file
        // that was just read.
        files_[number].dirty = false;
    }
}

bool ModuleStore::Save() {
    if (folder_.isEmpty()) return true;
    bool saved = true;
    for (int number = 1; number <= kFileCount; ++number) {
        Entry& entry = files_[number];
        if (!entry.dirty) continue;
        if (entry.bytes.empty()) {
            QFile::remove(PathOf(number));
        } else {
            // QSaveFile replaces the old file only on commit, so a failed save leaves the earlier
            // contents. The entry then stays dirty for the next Save, and the other numbers are
            // still tried.
            QSaveFile file(PathOf(number));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(reinterpret_cast<const char*>(entry.bytes.data()),
                           static_cast<qint64>(entry.bytes.size())) !=
                    static_cast<qint64>(entry.bytes.size()) ||
                !file.flush() || !file.commit()) {  // commit() alone misses a failed flush
                saved = false;
                continue;
            }
        }
        entry.dirty = false;
    }
    return saved;
}
