#pragma once
// The process's own UNO environment, for code that talks to an office
// directly (only with the office's SDK).

#ifdef VELKORA_WITH_UNO
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>

// Texts between the program (UTF-8) and the office.
rtl::OUString toOUString(const std::string& text);
std::string toString(const rtl::OUString& text);

// The local component context, bootstrapped once per process.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> unoLocalContext();

// The remote component context of the office listening on pipeName, over a
// new bridge that dispose() of bridge ends; null when nobody listens. A
// connection the office drops while it is set up (it happens now and then
// to a new connection on a busy machine) is disposed and reported as
// OfficeConnectionLost; connecting again is safe.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>
unoConnect(const std::string& pipeName,
           com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& bridge);

// Disposes bridge (when set) and clears it; never throws.
void unoDispose(com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& bridge);
#endif
