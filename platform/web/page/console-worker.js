// The web console's service worker: the page's notifications, as phones allow them, and their taps.
// A phone's browser shows notifications only through one; a tap opens the paging node. It caches
// nothing.
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  const node = event.notification.data && event.notification.data.node;
  const address = new URL(typeof node === 'number' ? './?node=' + node : './',
                          self.registration.scope).href;
  event.waitUntil(self.clients.matchAll({ type: 'window', includeUncontrolled: true })
    .then((open) => {
      for (const client of open) {
        if (client.url.startsWith(self.registration.scope) && 'focus' in client) {
          client.postMessage({ open: node });
          return client.focus();
        }
      }
      return self.clients.openWindow(address);
    }));
});
