#pragma once
// The termios speed constant of a line rate in bits per second, for the serial lines of the instruments and
// their boards; 0 when the rate is not one that termios names.

#include <termios.h>

namespace Sys {

inline speed_t SerialSpeed(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return 0;
    }
}

} // namespace Sys
