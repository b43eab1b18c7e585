/*
 * Copies each listed image into a sealed memory file and checks the copy instead of the file on
 * disk, so the checked bytes are the ones used later. Take fills three members together: the
 * descriptors, the slots that lead to them and the records with their hashes.
 */
#include "ListSnapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "AudioImage.h"
#include "Files.h"
#include "Gbk.h"

namespace {

// All of `bytes` into `fd`.
bool WriteAll(int fd, const QByteArray& bytes) {
    // One write may take only a part, so the loop goes on from `done`. An interrupted call is
    // repeated; a write of 0 bytes counts as failure, or the loop might never end.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

ListSnapshot::~ListSnapshot() {
    // The paths in slots_ lead through these descriptors, so the snapshot must outlive every use
    // of its slots.
    for (const int fd : fds_) ::close(fd);
}

bool ListSnapshot::Take(const SlotList& slots, Text& error) {
    for (int number = 1; number <= kSlotCount; ++number) {
        const QString& path = slots.Slot(number).path;
        if (path.isEmpty()) continue;
        QFile original(path);
        QByteArray bytes;
        if (OpenRegularFile(original, QIODevice::ReadOnly)) bytes = original.readAll();
        if (original.error() != QFileDevice::NoError || !original.isOpen()) {
            error = ImageCheckMessage(AudioImageCheck{}, path);
            return false;
        }
        // Sealed: nothing, not even this program, can change the copy once it is made.
        const int fd = ::memfd_create("orvel-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        // The seals come after the bytes, since F_SEAL_WRITE refuses further writes.
        if (fd < 0 || !WriteAll(fd, bytes) ||
            ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
            error = TextOf("ListSnapshot", "Cannot keep the image %1 in memory: %2")
                        .Arg(path)
                        .Arg(SystemErrorText(errno))
                        .Kind("image-not-kept");
            // Closed after the message is built, because close may change errno.
            if (fd >= 0) ::close(fd);
            return false;
        }
        // From here the destructor closes the descriptor, so the return below need not.
        fds_.push_back(fd);
        const QString copy = QStringLiteral("/proc/self/fd/%1").arg(fd);
        const AudioImageCheck check = CheckAudioImage(copy);
        if (check.result != ImageCheck::Valid) {
            error = ImageCheckMessage(check, path);
            return false;
        }
        slots_.Fill(number, copy, check.pages);
        files_.push_back({number, FromGbk(check.header.ImageName.left(check.header.NameLength)), check.pages,
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()});
    }
    return true;
}
