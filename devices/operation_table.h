// The driver's operation table, shared by every context (each operation takes its context).
#pragma once

namespace img::devices {

// DRV_TABLE_SIZE slots; the slots of operations the driver does not offer are null.
void **operationTable();

}  // namespace img::devices
