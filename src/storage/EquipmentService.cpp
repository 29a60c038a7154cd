#include "storage/EquipmentService.h"

namespace tavrin {

void EquipmentService::seedDefaultCategories()
{
}

} // namespace tavrin
