// How the bitmap module hands the resource manager an object made elsewhere.
#pragma once

#include "q7f/graphics/resource.h"

// Registers an object that was made without the manager (for example on a
// worker thread) as though proc had made it into slot. False when the table
// is full or memory runs out; the object is then left unmanaged.
bool _q7f_register_resource(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, const char *path,
                            int option, int flags, int offset);
