/* Feedback page: stores the message on the server, then tells the browser, which closes the
   feedback window. */
(function () {
  "use strict";

  var form = document.getElementById("feedbackForm");
  var message = document.getElementById("message");
  var send = document.getElementById("send");

  function checkedValue(name) {
    var input = form.querySelector('input[name="' + name + '"]:checked');
    return input ? input.value : null;
  }

  // Stars up to the chosen one light up.
  form.querySelectorAll('input[name="rating"]').forEach(function (input) {
    input.addEventListener("change", function () {
      form.querySelectorAll('input[name="rating"]').forEach(function (other) {
        other.parentElement.classList.toggle("on", Number(other.value) <= Number(input.value));
      });
    });
  });

  message.addEventListener("input", function () {
    document.getElementById("counter").textContent = message.value.length + " / 5000";
  });

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    if (!message.value.trim()) {
      showToast("Napište prosím zprávu.", "warning", 3);
      message.focus();
      return;
    }
    var rating = checkedValue("rating");
    var body = {
      category: checkedValue("category") || "jine",
      rating: rating ? Number(rating) : null,
      message: message.value.trim(),
      name: document.getElementById("name").value.trim(),
      email: document.getElementById("email").value.trim()
    };
    send.disabled = true;
    fetch("SendFeedback.php", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body)
    }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (answer) {
        if (!response.ok) throw new Error(answer.error || "Zprávu se nepodařilo odeslat.");
      });
    }).then(function () {
      form.classList.add("hidden");
      document.getElementById("thanks").classList.remove("hidden");
      Tarvo.postToApp({ type: "feedbackSent" });
    }).catch(function (error) {
      send.disabled = false;
      showToast(error.message || "Zprávu se nepodařilo odeslat.", "error", 5);
    });
  });

  document.addEventListener("keydown", function (event) {
    if (event.key === "Enter" && event.ctrlKey) form.requestSubmit();
  });
})();
