#include "core/AddressBookService.h"

#include <atomic>

namespace {
std::atomic<AddressBookService *> g_service{nullptr};
}

AddressBookService *GetAddressBookService() { return g_service.load(); }
void SetAddressBookService(AddressBookService *service) { g_service.store(service); }
