// Signing in and out.  The catalogue and pricing need nobody signed in;
// the saved quotes do.  The session cookie is HttpOnly, so the page never
// sees it: what it keeps is who is signed in and the session's CSRF token,
// which every change it asks for carries.
//
// For the views that need a session (window.pricedeskSession):
//   current()        {user, csrf} or null
//   require()        resolves to {user, csrf}, asking to sign in first when
//                    nobody is; rejects when the dealer cancels
//   fetch(path, o)   fetch with the CSRF token on a change; a 401 (the
//                    session ended meanwhile) asks to sign in and tries again
//   onChange(fn)     fn(session or null) whenever someone signs in or out
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  let session = null;
  const listeners = [];
  let waiting = [];  // require() calls until the dialog is answered

  function announce(next) {
    session = next;
    $('account-user').textContent = session ? `Signed in as ${session.user}` : '';
    $('sign-in').hidden = !!session;
    $('sign-out').hidden = !session;
    for (const fn of listeners) fn(session);
  }

  function messageOf(status, doc) {
    if (status === 429) return 'Too many failed tries: wait a moment, then try again.';
    if (status === 401) return 'Wrong user name or password.';
    const e = doc && (doc.error || doc);
    return (e && (e.message || e.detail)) || `The server answered ${status}.`;
  }

  function showProblem(text) {
    const p = $('sign-in-problem');
    p.textContent = text || '';
    p.hidden = !text;
  }

  function openDialog() {
    showProblem('');
    $('sign-in-password').value = '';
    const dialog = $('sign-in-dialog');
    if (!dialog.open) dialog.showModal();
    $(($('sign-in-name').value ? 'sign-in-password' : 'sign-in-name')).focus();
  }

  function settle(ok) {
    const done = waiting;
    waiting = [];
    for (const [resolve, reject] of done) ok ? resolve(session) : reject(new Error('not signed in'));
  }

  async function signIn(event) {
    event.preventDefault();
    const name = $('sign-in-name').value;
    const password = $('sign-in-password').value;
    const button = $('sign-in-submit');
    button.disabled = true;
    try {
      const reply = await fetch('/v1/login', {
        method: 'POST', headers: {'Content-Type': 'application/json'},
        body: JSON.stringify({name, password}),
      });
      const doc = await reply.json().catch(() => null);
      if (!reply.ok) {
        showProblem(messageOf(reply.status, doc));
        $('sign-in-password').focus();
        $('sign-in-password').select();
        return;
      }
      $('sign-in-password').value = '';
      $('sign-in-dialog').close();
      announce({user: doc.user, csrf: doc.csrf});
      settle(true);
      $('sign-out').focus();
    } catch (e) {
      showProblem('The server cannot be reached.');
    } finally {
      button.disabled = false;
    }
  }

  async function signOut() {
    if (!session) return;
    await fetch('/v1/logout', {method: 'POST', headers: {'X-CSRF-Token': session.csrf}}).catch(() => null);
    announce(null);
    $('sign-in').focus();
  }

  function cancel() {
    $('sign-in-dialog').close();
  }

  const api = {
    current: () => session,
    require() {
      if (session) return Promise.resolve(session);
      return new Promise((resolve, reject) => {
        waiting.push([resolve, reject]);
        openDialog();
      });
    },
    async fetch(path, options = {}) {
      const send = () => {
        const headers = Object.assign({}, options.headers);
        const method = (options.method || 'GET').toUpperCase();
        if (session && method !== 'GET' && method !== 'HEAD') headers['X-CSRF-Token'] = session.csrf;
        return fetch(path, Object.assign({}, options, {headers}));
      };
      let reply = await send();
      if (reply.status === 401) {
        announce(null);
        await api.require();
        reply = await send();
      }
      return reply;
    },
    onChange(fn) {
      listeners.push(fn);
    },
  };
  window.pricedeskSession = api;

  document.addEventListener('DOMContentLoaded', async () => {
    $('sign-in').addEventListener('click', openDialog);
    $('sign-out').addEventListener('click', signOut);
    $('sign-in-form').addEventListener('submit', signIn);
    $('sign-in-cancel').addEventListener('click', cancel);
    // Escape closes the dialog as Cancel does; either way the views waiting learn it.
    $('sign-in-dialog').addEventListener('close', () => {
      if (!session) settle(false);
    });
    // The server's readable mark that a session was opened here: without
    // it nobody is signed in, and there is nothing to ask.
    if (!document.cookie.split('; ').includes('pd_signed_in=1')) return announce(null);
    const reply = await fetch('/v1/session').catch(() => null);
    const doc = reply && reply.ok ? await reply.json().catch(() => null) : null;
    if (!doc) document.cookie = 'pd_signed_in=; Path=/; Max-Age=0; SameSite=Strict';
    announce(doc && doc.user ? {user: doc.user, csrf: doc.csrf} : null);
  });
})();
