#include "net/network.h"

ZORB_NETMN* ZORB_NETMN::__instance = nullptr;

ZORB_NETMN::ZORB_NETMN(QObject* parent) : QObject(parent) {}

ZORB_NETMN* ZORB_NETMN::getInstance()
{
    if (!__instance)
        __instance = new ZORB_NETMN();
    return __instance;
}
