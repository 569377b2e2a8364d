#include "bus/codeplug_transfer.h"

void ProgramCodeplug(Shell&, BusVariables&, CodeplugImage&) {}
void ReadCodeplug(Shell&, BusVariables&, CodeplugImage&) {}
