#pragma once
#include <QString>

// The scripts of saved passwords, all for the program's own world of the top document.
namespace PasswordScripts {

// Injected into every page: finds the sign-in form, reports it ("form", its user field's place in
// the viewport as JSON {x, y, width, height}) and its submission ("submit", JSON {user, password}).
QString PageScript();
// Fills the sign-in form the user sees when the document still belongs to AOrigin: the user name at
// once, the password at the user's first click or key in the page. Every text is a JSON literal.
QString FillScript(const QString &AOrigin, const QString &AUserName, const QString &APassword);
// The same with the password at once, for a sign-in the user has chosen in the program's own list.
QString ChosenFillScript(const QString &AOrigin, const QString &AUserName, const QString &APassword);

} // namespace PasswordScripts
