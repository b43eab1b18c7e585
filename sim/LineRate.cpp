#include "LineRate.h"

// termios2 carries any integer rate; its kernel header cannot share a unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

int PtyLineRate(int masterFd) {
    struct termios2 settings {};
    // On a master the terminal calls reach the slave's settings.
    if (ioctl(masterFd, TCGETS2, &settings) != 0) return 0;
    return static_cast<int>(settings.c_ospeed);
}
