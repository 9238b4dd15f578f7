// The ride of the day on the page: a button that plays it, and the page's title naming the
// day. The page hands the words of its address's query to the game as its arguments, so
// the button adds --daily to them; the game then plays today's ride (UTC), as moxyl --daily.
(function () {
  'use strict';
  var words = location.search.slice(1).split(/[+&\s]+/).filter(Boolean);
  var day = null;
  words.forEach(function (w) {
    if (w === '--daily') day = new Date().toISOString().slice(0, 10);
    else if (w.indexOf('--daily=') === 0) day = decodeURIComponent(w.slice(8));
  });
  if (day !== null) document.title = 'MOXYL II - ride of the day ' + day;
  // The day whose kept game the page may offer to the board.
  window.moxylRideDay = day;

  var button = document.createElement('button');
  button.type = 'button';
  button.id = 'daily';
  button.textContent = 'Ride of the day';
  button.title = 'The same ramps for every player today';
  if (day !== null) button.setAttribute('aria-pressed', 'true');
  button.addEventListener('click', function () {
    var others = words.filter(function (w) { return w !== '--daily' && w.indexOf('--daily=') !== 0; });
    location.search = '?' + others.concat(['--daily']).join('+');
  });
  var tools = document.getElementById('tools');
  if (tools) tools.appendChild(button);
})();
