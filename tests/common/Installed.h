#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// Puts a scripted stand-in for a platform service (Prompter, FileChooser, UrlOpener, Keyboard)
// in place for its own lifetime, then puts back what it replaced. The stand-in is reached
// through -> and *.
template <typename Fake> class Installed
{
    using Service = std::remove_reference_t<decltype(Fake::Current())>;

public:
    template <typename... Args> explicit Installed(Args&&... args)
    {
        auto fake = std::make_unique<Fake>(std::forward<Args>(args)...);
        mFake = fake.get();
        mPrevious = Service::Install(std::move(fake));
    }
    ~Installed() { Service::Install(std::move(mPrevious)); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    Fake* operator->() const { return mFake; }
    Fake& operator*() const { return *mFake; }

private:
    Fake* mFake = nullptr;
    std::unique_ptr<Service> mPrevious;
};
