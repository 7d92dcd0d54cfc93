// Runs inside the game's module before main(): the settings folder lives in the browser's
// IndexedDB, read back before the game starts and written whenever the store saves.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.XDG_DATA_HOME = '/data';
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('windshot-settings');
  FS.syncfs(true, function (err) {
    if (err) console.warn('windshot: saved settings could not be read: ' + err);
    removeRunDependency('windshot-settings');
  });
});

(function () {
  var syncing = false, again = false, waiters = [];
  // Copies the settings folder to IndexedDB; calls made during a copy run once after it.
  Module.windshotSync = function () {
    return new Promise(function (resolve) {
      waiters.push(resolve);
      if (syncing) { again = true; return; }
      syncing = true;
      var run = function () {
        var done = waiters; waiters = [];
        FS.syncfs(false, function (err) {
          if (err) console.warn('windshot: settings not written to the browser: ' + err);
          done.forEach(function (r) { r(!err); });
          if (again) { again = false; run(); } else { syncing = false; }
        });
      };
      run();
    });
  };
})();
