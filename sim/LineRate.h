#pragma once

// The rate a program set on the line of a pseudo-terminal, read from its master side
// (any integer rate, such as 345600); 0 when it cannot be read.
int PtyLineRate(int masterFd);
