// The registry of page creators: one object per page class, registered at program start, through
// which pages are created by class name.
#pragma once

#include <string>

class Page;

class PageCreator {
public:
    virtual ~PageCreator() = default;
    virtual const std::string& getName() const = 0; // the page class name
    virtual Page* create() = 0;
    virtual void destroy(Page* page) = 0;
};

namespace pageprerequisites {

constexpr int kMaxCreators = 64;

// Appends the creator. A null one is refused; a second one of a taken name is reported and
// appended, but lookups keep finding the first.
void registerCreator(PageCreator* creator);
void unregisterCreator(PageCreator* creator); // for creators that do not live until exit
PageCreator* get(const std::string& name);    // the first registered of that name, or null
int getCount();
PageCreator* getAt(int index); // null outside 0..count-1

} // namespace pageprerequisites
