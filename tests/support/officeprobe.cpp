/*
 * Opens a second UNO connection to a running office and uses it to read documents, load them under
 * a chosen macro mode, change the macro security level and record what documents hold as they
 * unload. The constructor connects, and the resulting desktop and context serve the later calls,
 * so connected() has to be true before documents or settings are touched. Recording starts with
 * watchClosing(), which registers a listener with the office; closed() then reads the listener's
 * records. Documents are matched by URL, so paths go through fileUrl() first. Without the office
 * SDK, stubs with neutral results take the place of all this.
 */
#include "support/officeprobe.h"

#include "platform/exceptions.h"
#include "platform/office/officeprofile.h"

#ifdef VELKORA_WITH_UNO

#include "platform/office/unosession_p.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/DocumentEvent.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/theGlobalEventBroadcaster.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <mutex>

#include <chrono>
#include <thread>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// The extraction with >>= leaves value untouched when the property holds something other than a
// string, so a number or date property comes back as empty text instead of raising an error.
std::string userProperty(const Reference<css::beans::XPropertySet>& properties,
                         const OUString& name) {
    OUString value;
    properties->getPropertyValue(name) >>= value;
    return toString(value);
}

// Records what a document holds when the office unloads it. The office
// waits for the call, so the document is still whole.
class ClosingWatch : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
public:
    // The office makes this call over the bridge, so it may arrive on a different thread from the
    // one that calls closed(); closed_ is therefore touched only under mutex_.
    void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
        if (event.EventName != "OnUnload")
            return;
        Reference<css::frame::XModel> model(event.Source, UNO_QUERY);
        if (!model.is())
            return;
        OfficeProbe::Closed closed;
        // Only text documents answer this query. For another kind, such as a spreadsheet, text
        // stays empty but the properties are still recorded.
        Reference<css::text::XTextDocument> text(model, UNO_QUERY);
        if (text.is())
            closed.text = toString(text->getText()->getString());
        Reference<css::document::XDocumentPropertiesSupplier> supplier(model, UNO_QUERY);
        if (supplier.is()) {
            Reference<css::beans::XPropertySet> properties(
                supplier->getDocumentProperties()->getUserDefinedProperties(), UNO_QUERY_THROW);
            for (const css::beans::Property& property :
                 properties->getPropertySetInfo()->getProperties())
                closed.properties[toString(property.Name)] =
                    userProperty(properties, property.Name);
        }
        // Locked only now, after the calls back into the office, so a reader in closed() never
        // waits for a remote call.
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_.emplace_back(toString(model->getURL()), std::move(closed));
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

    // Expects the URL form, exactly as the office reports it. Returns copies, so later closings
    // cannot disturb the result; a file closed twice yields two entries, oldest first.
    std::vector<OfficeProbe::Closed> closed(const std::string& url) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<OfficeProbe::Closed> found;
        for (const auto& [closedUrl, closed] : closed_)
            if (closedUrl == url)
                found.push_back(closed);
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, OfficeProbe::Closed>> closed_;
};

} // namespace

// The connection and what was obtained through it. The bridge carries every other remote reference
// here, so it is disposed of last.
struct OfficeProbe::Private {
    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;
    rtl::Reference<ClosingWatch> watch;
    Reference<css::document::XDocumentEventBroadcaster> events;

    // Loads file visibly in a new frame, with macroMode deciding whether its macros may run, and
    // closes it at once.
    void openAndClose(const std::string& file, sal_Int16 macroMode) {
        css::uno::Sequence<css::beans::PropertyValue> arguments(2);
        arguments.getArray()[0].Name = "MacroExecutionMode";
        arguments.getArray()[0].Value <<= macroMode;
        arguments.getArray()[1].Name = "Hidden";
        arguments.getArray()[1].Value <<= false;
        Reference<css::lang::XComponent> document =
            desktop->loadComponentFromURL(toOUString(fileUrl(file)), "_blank", 0, arguments);
        Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
        // Passing true hands the duty of closing to whoever objects to it, so a vetoed document is
        // still closed later by the objector.
        if (closeable.is())
            closeable->close(true);
    }

    // With update true the view accepts changes, which take effect only once committed; with false
    // it is for reading only.
    Reference<css::beans::XPropertySet> scriptingSettings(bool update) const {
        css::beans::NamedValue path;
        path.Name = "nodepath";
        path.Value <<= OUString("/org.openoffice.Office.Common/Security/Scripting");
        css::uno::Sequence<css::uno::Any> arguments(1);
        arguments.getArray()[0] <<= path;
        return Reference<css::beans::XPropertySet>(
            css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
                update ? OUString("com.sun.star.configuration.ConfigurationUpdateAccess")
                       : OUString("com.sun.star.configuration.ConfigurationAccess"),
                arguments),
            UNO_QUERY_THROW);
    }

    // Walks the desktop's components and compares URLs, skipping those that are not document
    // models. When none matches the result is a null reference, and the interface queries made on
    // it by the callers simply give null again.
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
    // On a busy machine the office now and then drops a new connection while
    // it is set up: that connection is given up and another one made.
    for (int attempt = 0; attempt < 10 && !d->desktop.is(); ++attempt) {
        try {
            d->context = unoConnect(pipeName, d->bridge);
            if (d->context.is())
                d->desktop = css::frame::Desktop::create(d->context);
        } catch (const OleException&) {
        } catch (const css::uno::Exception&) {
        }
        // An attempt can fail halfway, with a context but no desktop. Both context and bridge are
        // dropped before the next try so that it starts afresh; the pauses add up to at most 10 x
        // 50 ms, half a second.
        if (!d->desktop.is()) {
            d->context.clear();
            unoDispose(d->bridge);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

OfficeProbe::~OfficeProbe() {
    // The listener is taken off while the connection still stands; after the bridge is disposed
    // of, the office could no longer be told.
    if (d->events.is() && d->watch.is()) {
        try {
            d->events->removeDocumentEventListener(d->watch.get());
        } catch (const std::exception&) {
            // The office went first.
        }
    }
    d->events.clear();
    d->desktop.clear();
    d->context.clear();
    unoDispose(d->bridge);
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
    // Asked first because getPropertyValue throws for an unknown name, while a missing property
    // should just give "".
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
    d->openAndClose(file, css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN);
}

void OfficeProbe::openAsTheSettingsSay(const std::string& file) {
    d->openAndClose(file, css::document::MacroExecMode::USE_CONFIG);
}

// The result is read back through a fresh view instead of echoing level. If the office holds the
// setting at 3 and refuses a change to 0, the caller gets 3; -1 means no number could be read.
int OfficeProbe::setMacroSecurityLevel(int level) {
    try {
        Reference<css::beans::XPropertySet> settings = d->scriptingSettings(true);
        settings->setPropertyValue("MacroSecurityLevel", css::uno::Any(sal_Int32(level)));
        // Until this commit the new value exists only in the update view, and the read below would
        // still find the old level.
        Reference<css::util::XChangesBatch>(settings, UNO_QUERY_THROW)->commitChanges();
    } catch (const css::uno::Exception&) {
        // The office refused the change.
    }
    sal_Int32 now = -1;
    d->scriptingSettings(false)->getPropertyValue("MacroSecurityLevel") >>= now;
    return now;
}

void OfficeProbe::watchClosing() {
    // A second listener would record each closing twice, so repeated calls do nothing.
    if (d->watch.is())
        return;
    d->watch = new ClosingWatch;
    d->events.set(css::frame::theGlobalEventBroadcaster::get(d->context), UNO_QUERY_THROW);
    d->events->addDocumentEventListener(d->watch.get());
}

std::vector<OfficeProbe::Closed> OfficeProbe::closed(const std::string& file) const {
    // Before watchClosing() has been called there is no listener, and the list is empty.
    return d->watch.is() ? d->watch->closed(fileUrl(file)) : std::vector<Closed>();
}

#else // no office SDK

// Still needs a complete type here, since the unique_ptr in the header creates and destroys it.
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
void OfficeProbe::openAsTheSettingsSay(const std::string&) {}
// -1 lies outside the levels 0 to 3, so it cannot pass for a real setting.
int OfficeProbe::setMacroSecurityLevel(int) {
    return -1;
}
void OfficeProbe::watchClosing() {}
std::vector<OfficeProbe::Closed> OfficeProbe::closed(const std::string&) const {
    return {};
}

#endif
