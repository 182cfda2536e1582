#pragma once

#include <memory>
#include <utility>

// The one shape of the platform services that tests replace (message boxes, file dialogs, the URL
// opener, the keyboard): an interface deriving from Seam<itself> that names its Fallback(), used
// while nothing is installed. Install() takes ownership and hands back what it replaced (null:
// nothing), so whoever installs can put the previous one back.
template <typename Service> class Seam
{
public:
    static Service& Current()
    {
        Service* installed = Slot().get();
        return installed ? *installed : Service::Fallback();
    }

    static std::unique_ptr<Service> Install(std::unique_ptr<Service> service)
    {
        std::swap(Slot(), service);
        return service;
    }

private:
    static std::unique_ptr<Service>& Slot()
    {
        static std::unique_ptr<Service> installed;
        return installed;
    }
};
