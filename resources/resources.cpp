#include "resources/resources.h"

extern "C" void orvanto_register_resource(void);

void RegisterResources() { orvanto_register_resource(); }
