// Runs in the program's own world of the top document, where the page cannot reach it. Finds the
// sign-in form (a form, or the page, with exactly one password field), tells the program where it is,
// reports its submission and fills it when the program asks.
(function () {
  'use strict';
  if (window.tarvoPasswords || !window.tarvoProgram)
    return;
  var textTypes = ['text', 'email', 'tel', ''];

  function shown(field) {
    return !field.disabled && field.getClientRects().length > 0;
  }

  function fieldsOf(scope) {
    var list = scope ? scope.elements : document.querySelectorAll('input');
    return Array.prototype.filter.call(list, function (field) {
      return field instanceof HTMLInputElement && (scope || !field.form);
    });
  }

  // {password, user} of the sign-in form around APassword, or null for forms with several
  // password fields (sign-up and change forms).
  function signInFields(aPassword) {
    var fields = fieldsOf(aPassword.form);
    var passwords = fields.filter(function (f) { return f.type === 'password'; });
    if (passwords.length !== 1)
      return null;
    var user = null;
    for (var i = 0; i < fields.length && fields[i] !== aPassword; i++)
      if (textTypes.indexOf(fields[i].getAttribute('type') === null ? '' : fields[i].type) >= 0 && shown(fields[i]))
        user = fields[i];
    return {password: aPassword, user: user};
  }

  function findSignIn() {
    var passwords = document.querySelectorAll('input[type=password]');
    for (var i = 0; i < passwords.length; i++) {
      if (!shown(passwords[i]))
        continue;
      var found = signInFields(passwords[i]);
      if (found)
        return found;
    }
    return null;
  }

  function setValue(aField, aValue) {
    aField.value = aValue;
    aField.dispatchEvent(new Event('input', {bubbles: true}));
    aField.dispatchEvent(new Event('change', {bubbles: true}));
  }

  var reported = false;
  function reportForm() {
    if (reported)
      return;
    var found = findSignIn();
    if (!found)
      return;
    reported = true;
    var r = (found.user || found.password).getBoundingClientRect();
    window.tarvoProgram.post('form', JSON.stringify({x: r.left, y: r.top, width: r.width, height: r.height}));
  }

  function reportSubmit(aForm) {
    var passwords = fieldsOf(aForm).filter(function (f) { return f.type === 'password'; });
    if (passwords.length !== 1)
      return;
    var found = signInFields(passwords[0]);
    if (!found || !found.password.value)
      return;
    window.tarvoProgram.post('submit', JSON.stringify({
      user: found.user ? found.user.value : '',
      password: found.password.value
    }));
  }

  document.addEventListener('submit', function (event) {
    if (event.target instanceof HTMLFormElement)
      reportSubmit(event.target);
  }, true);

  window.tarvoPasswords = Object.freeze({
    // Only for the document of the origin the program looked the password up for.
    fill: function (aOrigin, aUser, aPassword) {
      var found = findSignIn();
      if (location.origin !== aOrigin || !found)
        return false;
      if (found.user && aUser)
        setValue(found.user, aUser);
      setValue(found.password, aPassword);
      return true;
    }
  });

  reportForm();
  // Sign-in forms that scripts of the page build later.
  if (!reported) {
    var observer = new MutationObserver(function () {
      reportForm();
      if (reported)
        observer.disconnect();
    });
    observer.observe(document.documentElement, {childList: true, subtree: true});
  }
})();
