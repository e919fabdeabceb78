#include "support/officeprobe.h"

#include "platform/office/officeprofile.h"

#ifdef VELKORA_WITH_UNO

#include "platform/office/unosession_p.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

struct OfficeProbe::Private {
    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;

    Reference<css::frame::XModel> document(const std::string& file) const {
        const OUString url = toOUString(fileUrl(file));
        Reference<css::container::XEnumeration> all = desktop->getComponents()->createEnumeration();
        while (all->hasMoreElements()) {
            Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
            if (model.is() && model->getURL() == url)
                return model;
        }
        return {};
    }
};

OfficeProbe::OfficeProbe(const std::string& pipeName) : d(std::make_unique<Private>()) {
    // A busy office now and then drops a new connection half-way.
    for (int attempt = 0; attempt < 5 && !d->desktop.is(); ++attempt) {
        try {
            d->context = unoConnect(pipeName, d->bridge);
            if (d->context.is())
                d->desktop = css::frame::Desktop::create(d->context);
        } catch (const std::exception&) {
            if (attempt == 4)
                throw;
            d->bridge.clear();
        }
    }
}

OfficeProbe::~OfficeProbe() {
    d->desktop.clear();
    d->context.clear();
    if (d->bridge.is())
        d->bridge->dispose();
}

bool OfficeProbe::connected() const {
    return d->desktop.is();
}

std::string OfficeProbe::documentText(const std::string& file) const {
    Reference<css::text::XTextDocument> text(d->document(file), UNO_QUERY);
    return text.is() ? toString(text->getText()->getString()) : std::string();
}

std::string OfficeProbe::documentProperty(const std::string& file, const std::string& name) const {
    Reference<css::document::XDocumentPropertiesSupplier> supplier(d->document(file), UNO_QUERY);
    if (!supplier.is())
        return {};
    Reference<css::beans::XPropertySet> properties(
        supplier->getDocumentProperties()->getUserDefinedProperties(), UNO_QUERY_THROW);
    if (!properties->getPropertySetInfo()->hasPropertyByName(toOUString(name)))
        return {};
    OUString value;
    properties->getPropertyValue(toOUString(name)) >>= value;
    return toString(value);
}

int OfficeProbe::openDocuments() const {
    int count = 0;
    Reference<css::container::XEnumeration> all = d->desktop->getComponents()->createEnumeration();
    while (all->hasMoreElements()) {
        all->nextElement();
        ++count;
    }
    return count;
}

void OfficeProbe::openWithDocumentMacros(const std::string& file) {
    css::uno::Sequence<css::beans::PropertyValue> arguments(2);
    arguments.getArray()[0].Name = "MacroExecutionMode";
    arguments.getArray()[0].Value <<= css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN;
    arguments.getArray()[1].Name = "Hidden";
    arguments.getArray()[1].Value <<= false;
    Reference<css::lang::XComponent> document =
        d->desktop->loadComponentFromURL(toOUString(fileUrl(file)), "_blank", 0, arguments);
    Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
    if (closeable.is())
        closeable->close(true);
}

#else // no office SDK

struct OfficeProbe::Private {};
OfficeProbe::OfficeProbe(const std::string&) : d(std::make_unique<Private>()) {}
OfficeProbe::~OfficeProbe() = default;
bool OfficeProbe::connected() const {
    return false;
}
std::string OfficeProbe::documentText(const std::string&) const {
    return {};
}
std::string OfficeProbe::documentProperty(const std::string&, const std::string&) const {
    return {};
}
int OfficeProbe::openDocuments() const {
    return 0;
}
void OfficeProbe::openWithDocumentMacros(const std::string&) {}

#endif
