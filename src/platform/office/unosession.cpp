/*
 * Drives an office process over its pipe through UNO. A session holds the bridge, the remote
 * context, the desktop, at most one open document and the macros looked up so far; connecting
 * fills in the first three, the rest follow on demand. Remote work runs inside a wrapper that
 * turns UNO exceptions into the program's own types. The references point into another process, so
 * their order of release matters, and the bridge goes last. Without the build switch a stub takes
 * over whose connect throws, so no session comes into being.
 */
#include "platform/office/unosession.h"

#include "platform/exceptions.h"

#ifdef VELKORA_WITH_UNO

#include "platform/office/unosession_p.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/XLibraryContainer2.hpp>
#include <com/sun/star/script/XPersistentLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/theMasterScriptProviderFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <csignal>
#include <cstdlib>
#include <map>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using rtl::OUStringToOString;

OUString toOUString(const std::string& text) {
    return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string toString(const OUString& text) {
    return OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

namespace {

// The office's message without the source location it appends (" at ./file:line").
std::string messageOf(const css::uno::Exception& e) {
    std::string text = toString(e.Message);
    // The last match is used, so similar text earlier in the message survives: "Bad URL\n at
    // ./x.cxx:12" becomes "Bad URL". If nothing is left, a general text stands in.
    const auto at = text.rfind("\n at ");
    if (at != std::string::npos)
        text.erase(at);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "Automation error" : text;
}

// Runs an office call; its failures become OleException, a connection
// that is gone OfficeConnectionLost.
template <class Call> decltype(auto) guarded(Call&& call) {
    // DisposedException is itself a UNO Exception, so it must be caught first, or a lost
    // connection would look like an ordinary failure. Exceptions that are not UNO's pass through
    // unchanged.
    try {
        return call();
    } catch (const css::lang::DisposedException&) {
        throw OfficeConnectionLost();
    } catch (const css::uno::Exception& e) {
        throw OleException(messageOf(e));
    }
}

css::beans::PropertyValue property(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

} // namespace

Reference<css::uno::XComponentContext> unoLocalContext() {
    // Built on the first call and shared by all sessions of the process. If building it throws,
    // the static stays unset and the next call tries again.
    static const Reference<css::uno::XComponentContext> context = [] {
        // The connection's own threads write to the office's pipe: once the
        // office has closed it, a write must fail like any other, not end
        // the whole process.
        ::signal(SIGPIPE, SIG_IGN);
        // The client finds the office's type libraries through this file.
        ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" VELKORA_OFFICE_PROGRAM "/fundamentalrc",
                 0);
        return guarded([] { return cppu::defaultBootstrap_InitialComponentContext(); });
    }();
    return context;
}

void unoDispose(Reference<css::lang::XComponent>& bridge) {
    if (!bridge.is())
        return;
    // The other side may already be gone, in which case dispose can throw; there is nothing left
    // to save then. Clearing the reference turns a second call into a no-op.
    try {
        bridge->dispose();
    } catch (const css::uno::Exception&) {
    }
    bridge.clear();
}

Reference<css::uno::XComponentContext> unoConnect(const std::string& pipeName,
                                                  Reference<css::lang::XComponent>& bridge) {
    const Reference<css::uno::XComponentContext> local = unoLocalContext();
    try {
        return guarded([&]() -> Reference<css::uno::XComponentContext> {
            Reference<css::connection::XConnection> connection;
            try {
                // An office that is not listening yet is an expected case. It is caught here,
                // before the wrapper would turn it into an OleException, and becomes an empty
                // context, for which UnoSession::connect returns null.
                connection = css::connection::Connector::create(local)->connect(
                    "pipe,name=" + toOUString(pipeName));
            } catch (const css::connection::NoConnectException&) {
                return {};
            }
            Reference<css::bridge::XBridge> urp =
                css::bridge::BridgeFactory::create(local)->createBridge("", "urp", connection, {});
            // Stored with the caller before the next remote call: if getInstance fails, the
            // handler below can dispose the bridge only because it is already known there.
            bridge.set(urp, UNO_QUERY_THROW);
            // The office's own component context: services created through it live in the office
            // process, not in this one.
            return Reference<css::uno::XComponentContext>(
                urp->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        });
    } catch (const OleException&) {
        // A connection the office dropped half-way is closed on this side too.
        unoDispose(bridge);
        // Rethrown with its type intact, so an OfficeConnectionLost still arrives as one and the
        // caller can tell it from other failures.
        throw;
    }
}

struct UnoSession::Private {
    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;
    Reference<css::lang::XComponent> document;
    // The program's macros, each looked up once. Their objects live in the
    // office's Basic, which must not see them released while it runs
    // something else: they go when the office is idle, before it ends.
    Reference<css::script::provider::XScriptProvider> scripts;
    std::map<std::string, Reference<css::script::provider::XScript>> macros;

    Reference<css::script::provider::XScript> macro(const std::string& uri) {
        auto found = macros.find(uri);
        if (found != macros.end())
            return found->second;
        if (!scripts.is())
            scripts = css::script::provider::theMasterScriptProviderFactory::get(context)
                          ->createScriptProvider(Any(OUString()));
        // If the lookup throws, nothing is stored in the map, so a later call for the same script
        // asks the office again.
        Reference<css::script::provider::XScript> script = scripts->getScript(toOUString(uri));
        macros.emplace(uri, script);
        return script;
    }

    // Lets the office drop the macros now, while nothing else runs there:
    // the next call returns only after the releases were handled.
    void releaseMacros() {
        // If no macro was ever looked up there is nothing to release, and the round trip to the
        // office is saved.
        if (macros.empty() && !scripts.is())
            return;
        macros.clear();
        scripts.clear();
        // The desktop is empty once terminate has let go of it. The component returned is of no
        // interest, only that the call went there and back.
        if (desktop.is())
            desktop->getCurrentComponent();
    }

    // References into the office go before the bridge that carries them.
    void release() {
        // A second call finds everything empty and does nothing, which the destructor relies on
        // when it runs after terminate.
        macros.clear();
        scripts.clear();
        document.clear();
        desktop.clear();
        context.clear();
        unoDispose(bridge);
    }
};

bool UnoSession::available() {
    return true;
}

std::unique_ptr<UnoSession> UnoSession::connect(const std::string& pipeName) {
    auto d = std::make_unique<Private>();
    d->context = unoConnect(pipeName, d->bridge);
    if (!d->context.is())
        return nullptr;
    try {
        d->desktop = guarded([&] { return css::frame::Desktop::create(d->context); });
    } catch (const OleException&) {
        // Destroying the Private object would only drop its references; the bridge has to be
        // disposed explicitly for the connection to close.
        d->release();
        throw;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<UnoSession>(new UnoSession(std::move(d)));
}

UnoSession::UnoSession(std::unique_ptr<Private> p) : d(std::move(p)) {}

UnoSession::~UnoSession() {
    // A destructor must not throw, and the references have to be released even if the document
    // refuses to close.
    try {
        closeDocument();
    } catch (const std::exception&) {
    }
    d->release();
}

void UnoSession::linkLibrary(const std::string& name, const std::string& libraryUrl) {
    guarded([&] {
        Reference<css::script::XLibraryContainer2> basic(
            d->context->getServiceManager()->createInstanceWithContext(
                "com.sun.star.script.ApplicationScriptLibraryContainer", d->context),
            UNO_QUERY_THROW);
        const OUString library = toOUString(name);
        const OUString url = toOUString(libraryUrl);
        // A link that already points to the right folder is left alone, which saves rewriting the
        // profile on each start. Anything else under this name, a link to another folder or a
        // library stored in the profile, has to go first, because a link cannot be created under a
        // name that is taken.
        if (basic->hasByName(library)) {
            if (basic->isLibraryLink(library) && basic->getLibraryLinkURL(library) == url)
                return;
            basic->removeLibrary(library);
        }
        basic->createLibraryLink(library, url, true);
        // Queried without the throwing variant: a container that cannot store keeps the link for
        // the running office only. Storing writes it to the profile, so the next start finds it
        // above.
        Reference<css::script::XPersistentLibraryContainer> stored(basic, UNO_QUERY);
        if (stored.is())
            stored->storeLibraries();
    });
}

void UnoSession::setSetting(const std::string& node, const std::string& property, bool value) {
    guarded([&] {
        Reference<css::lang::XMultiServiceFactory> provider =
            css::configuration::theDefaultProvider::get(d->context);
        // The configuration provider takes its arguments as named values; "nodepath" chooses the
        // branch that the returned object may change.
        css::beans::NamedValue path;
        path.Name = "nodepath";
        path.Value <<= toOUString(node);
        Sequence<Any> arguments(1);
        arguments.getArray()[0] <<= path;
        Reference<css::beans::XPropertySet> settings(
            provider->createInstanceWithArguments(
                "com.sun.star.configuration.ConfigurationUpdateAccess", arguments),
            UNO_QUERY_THROW);
        settings->setPropertyValue(toOUString(property), Any(value));
        // Until this commit the new value exists only in the update object; without it the setting
        // would be lost when that object goes.
        Reference<css::util::XChangesBatch>(settings, UNO_QUERY_THROW)->commitChanges();
    });
}

void UnoSession::openDocument(const std::string& fileUrl) {
    // If closing the old document fails, the exception leaves here and the new file is not opened.
    // Otherwise the document is empty from now on, so a failed load cannot leave the old one
    // behind.
    closeDocument();
    guarded([&] {
        // Shown rather than hidden: the office's Basic finds the document as
        // ThisComponent only then. Headless, nobody sees it.
        Sequence<css::beans::PropertyValue> arguments(3);
        arguments.getArray()[0] = property("ReadOnly", Any(true));
        arguments.getArray()[1] = property("Hidden", Any(false));
        arguments.getArray()[2] =
            property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE));
        d->document = d->desktop->loadComponentFromURL(toOUString(fileUrl), "_blank", 0, arguments);
    });
    // The load may also fail by returning nothing instead of throwing, so the result is checked as
    // well.
    if (!d->document.is())
        throw OleException("The document could not be opened: " + fileUrl);
}

bool UnoSession::hasDocument() const {
    return d->document.is();
}

std::optional<bool> UnoSession::invoke(const std::string& scriptUri,
                                       const std::vector<std::string>& arguments) {
    // Checked before the office is called at all, so the caller gets a readable message and not an
    // error from inside the macro.
    if (!d->document.is())
        throw OleException("This command is not available because no document is open.");
    return guarded([&]() -> std::optional<bool> {
        // The application's own scripts only: nothing stored in the document
        // can be reached from here.
        Reference<css::script::provider::XScript> script = d->macro(scriptUri);
        Sequence<Any> parameters(static_cast<sal_Int32>(arguments.size()));
        // Each text is passed as a string in the order given; the macro has to convert numbers or
        // dates itself.
        for (std::size_t i = 0; i < arguments.size(); ++i)
            parameters.getArray()[i] <<= toOUString(arguments[i]);
        // The interface requires these two for parameters the macro changes; they are filled by
        // the call and ignored here.
        Sequence<sal_Int16> outIndex;
        Sequence<Any> outValues;
        const Any result = script->invoke(parameters, outIndex, outValues);
        bool value = false;
        // The extraction succeeds only for a real Boolean. A macro that returns True gives true,
        // while one that returns nothing, or the number 1, gives no value.
        if (result >>= value)
            return value;
        return std::nullopt;
    });
}

void UnoSession::closeDocument() {
    if (!d->document.is())
        return;
    // Taken out of the session before the remote call: if closing throws, hasDocument is already
    // false and neither the destructor nor terminate tries the same document again.
    Reference<css::lang::XComponent> document = std::move(d->document);
    d->document.clear();
    guarded([&] {
        Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
        // The argument true hands the duty to close over to whoever objects, so the document still
        // goes once that party is finished. Components without this interface can only be
        // disposed.
        if (closeable.is())
            closeable->close(true);
        else
            document->dispose();
    });
}

// The order counts: first the document, then the macros while the office is idle, then the office
// itself. Failures in the first two steps are swallowed so that the last one is reached; a failure
// of the last is passed on, and the destructor then does the release.
void UnoSession::terminate() {
    try {
        closeDocument();
    } catch (const OleException&) {
        // The office ends all the same.
    }
    try {
        guarded([&] { d->releaseMacros(); });
    } catch (const OleException&) {
    }
    // The session gives up its reference before the office is told to end, so only this local one
    // is in use during the call, and it goes before the bridge does.
    Reference<css::frame::XDesktop2> desktop = d->desktop;
    d->desktop.clear();
    guarded([&] {
        if (desktop.is())
            desktop->terminate();
    });
    desktop.clear();
    d->release();
}

#else // no office SDK

// Empty, but it must be a complete type for the unique_ptr to destroy it.
struct UnoSession::Private {};

namespace {
// Being marked as not returning lets functions with a result end in this call without a return
// statement.
[[noreturn]] void notAvailable() {
    throw OleException("word processor not available");
}
} // namespace

bool UnoSession::available() {
    return false;
}
std::unique_ptr<UnoSession> UnoSession::connect(const std::string&) {
    notAvailable();
}
UnoSession::UnoSession(std::unique_ptr<Private> p) : d(std::move(p)) {}
UnoSession::~UnoSession() = default;
void UnoSession::linkLibrary(const std::string&, const std::string&) {
    notAvailable();
}
void UnoSession::setSetting(const std::string&, const std::string&, bool) {
    notAvailable();
}
void UnoSession::openDocument(const std::string&) {
    notAvailable();
}
bool UnoSession::hasDocument() const {
    return false;
}
std::optional<bool> UnoSession::invoke(const std::string&, const std::vector<std::string>&) {
    notAvailable();
}
// These two do nothing instead of throwing, so cleaning up needs no special case in a build
// without the SDK.
void UnoSession::closeDocument() {}
void UnoSession::terminate() {}

#endif
