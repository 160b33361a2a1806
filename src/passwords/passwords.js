// Runs in the program's own world of the top document, where the page cannot reach it. Finds the
// sign-in form (a form, or the page, with exactly one password field) that the user can see, tells
// the program where it is, reports its submission and fills it when the program asks: the user name
// at once, the password not before the user clicks or types in the page, so that a page cannot read
// it without the user.
(function () {
  'use strict';
  if (window.tarvoPasswords || !window.tarvoProgram)
    return;
  var textTypes = ['text', 'email', 'tel', ''];
  // Smaller fields or fainter ones are a page's way to take a fill unseen.
  var minSize = 5;
  var minOpacity = 0.1;
  var gestureTypes = ['pointerdown', 'keydown'];

  function opacityOf(aField) {
    var opacity = 1;
    for (var e = aField; e; e = e.parentElement)
      opacity *= parseFloat(getComputedStyle(e).opacity);
    return opacity;
  }

  // Off the top or left edge of the document, no scrolling brings a field into view.
  function shown(aField) {
    if (aField.disabled || aField.getClientRects().length === 0)
      return false;
    var r = aField.getBoundingClientRect();
    return r.width >= minSize && r.height >= minSize && r.right + window.scrollX > 0 &&
           r.bottom + window.scrollY > 0 && getComputedStyle(aField).visibility === 'visible' &&
           opacityOf(aField) >= minOpacity;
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

  // The sign-in form the user sees, of the document of the origin the program looked the password up
  // for, or null.
  function formFor(aOrigin) {
    return location.origin === aOrigin ? findSignIn() : null;
  }

  function fillUser(aOrigin, aUser) {
    var found = formFor(aOrigin);
    if (found && found.user && aUser)
      setValue(found.user, aUser);
    return found !== null;
  }

  function fillPassword(aOrigin, aPassword) {
    var found = formFor(aOrigin);
    if (found)
      setValue(found.password, aPassword);
  }

  var gestured = false; // the user has clicked or typed in the page
  var waiting = null;   // {origin, password} of a fill until then

  // Events the page makes itself are not trusted; the first of the user's own lets the password in.
  function userGesture(aEvent) {
    if (!aEvent.isTrusted)
      return;
    gestured = true;
    gestureTypes.forEach(function (type) { window.removeEventListener(type, userGesture, true); });
    reportForm();
    if (waiting) {
      fillPassword(waiting.origin, waiting.password);
      waiting = null;
    }
  }
  gestureTypes.forEach(function (type) { window.addEventListener(type, userGesture, true); });

  window.tarvoPasswords = Object.freeze({
    // The user name now, the password at the user's first click or key in the page.
    fill: function (aOrigin, aUser, aPassword) {
      if (!fillUser(aOrigin, aUser))
        return false;
      if (gestured)
        fillPassword(aOrigin, aPassword);
      else
        waiting = {origin: aOrigin, password: aPassword};
      return true;
    },
    // Both now: the user has chosen the sign-in in the program's own list.
    fillChosen: function (aOrigin, aUser, aPassword) {
      if (!fillUser(aOrigin, aUser))
        return false;
      fillPassword(aOrigin, aPassword);
      return true;
    }
  });

  reportForm();
  // Sign-in forms that scripts of the page build or show later.
  if (!reported) {
    var observer = new MutationObserver(function () {
      reportForm();
      if (reported)
        observer.disconnect();
    });
    observer.observe(document.documentElement,
                     {childList: true, subtree: true, attributes: true, attributeFilter: ['style', 'class', 'hidden']});
  }
})();
