// LinuxConsole.h - the standard descriptors, held from the start of a Linux run.
#pragma once

// Called by SysProcessStart: each closed standard descriptor held by one that fails writes.
void ReserveStandardDescriptors();
