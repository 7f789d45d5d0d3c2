// Lib_Convert: conversion of imported sounds by the outside converter (the ffmpeg program).
// Only the converter detection exists so far; the cart loading issue builds the conversion.
#pragma once

#include <QString>

namespace Lib_Convert {

// True when the outside converter is installed; sExecutable receives its path (the name looked
// for when none is found). bCoreConverter becomes true when one is found (the command-line kind).
bool ConvertSonDetermineVersion(bool& bCoreConverter, QString& sExecutable);

}  // namespace Lib_Convert
