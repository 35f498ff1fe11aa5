// Under Node (the headless check of the browser build), the programs see the process's
// environment, as the native programs do; a page gives them only what it sets itself.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
    for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
});
