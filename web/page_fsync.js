// fsync for the page: a file of drive C: is saved when the browser's storage has completed the
// save (web/drive.js), and any failure fails the fsync. The library's own fsync writes the
// whole drive over the other tabs' and reports a failed save as done.
mergeInto(LibraryManager.library, {
    fd_sync__deps: ['$FS'],
    fd_sync: function (fd) {
        var stream = FS.getStream(fd);
        if (!stream) return {{{ cDefine('EBADF') }}};
        var drive = Module['drive'];
        if (!drive) return 0;
        return Asyncify.handleSleep(function (wakeUp) {
            drive.save().then(function () {
                wakeUp(0);
            }, function () {
                wakeUp({{{ cDefine('EIO') }}});
            });
        });
    },
});
