// The web console's service worker: it shows the page's notifications, the one way a phone's
// browser allows, and opens the paging node when one is tapped. It caches nothing.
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
