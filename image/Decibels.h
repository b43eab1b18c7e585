#pragma once

#include <cmath>
#include <limits>

// Levels in decibels, against full scale 1.0 (or any reference the caller divides by).
inline double DbToGain(double db) {
    return std::pow(10.0, db / 20);
}

inline double GainToDb(double gain) {  // -inf for 0
    return gain > 0 ? 20 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}
