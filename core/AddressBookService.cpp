/*
 * Keeps the installed service in one atomic pointer and queues the change signal to a lazily made
 * event object, so listeners run later and not inside the writer's call.
 */
#include "core/AddressBookService.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace {
std::atomic<AddressBookService *> g_service{nullptr};
}

AddressBookService *GetAddressBookService() { return g_service.load(); }
void SetAddressBookService(AddressBookService *service) { g_service.store(service); }

AddressBookEvents *AddressBookEvents::instance()
{
    static AddressBookEvents *events = [] {
        auto *e = new AddressBookEvents;
        // Without an application object there is no main thread to move to, so the object stays on
        // the thread that made it.
        if (QCoreApplication::instance())
            e->moveToThread(QCoreApplication::instance()->thread());
        return e;
    }();
    return events;
}

void NotifyAddressBookChanged()
{
    AddressBookEvents *events = AddressBookEvents::instance();
    QMetaObject::invokeMethod(events, &AddressBookEvents::changed, Qt::QueuedConnection);
}
