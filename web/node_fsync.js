// fsync for the Node programs (NODERAWFS): the file is the host's, so the host's fsync saves it.
// The library's own fsync under ASYNCIFY looks for a mounted file system that NODERAWFS streams
// do not have, and fails with a TypeError.
mergeInto(LibraryManager.library, {
    fd_sync__deps: ['$FS'],
    fd_sync: function (fd) {
        try {
            var stream = FS.getStream(fd);
            if (!stream) return {{{ cDefine('EBADF') }}};
            if (stream.nfd !== undefined) require('fs').fsyncSync(stream.nfd);
            return 0;
        } catch (e) {
            return {{{ cDefine('EIO') }}};
        }
    },
});
