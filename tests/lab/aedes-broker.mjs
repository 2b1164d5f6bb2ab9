// aedes as the lab's broker in a test: a plain and a TLS listener on loopback ports, users with
// passwords, and the lab's access rule (everyone reads the root; a station's user writes only its
// own subtree; the feeder of the large tests writes every station's). Usage: node aedes-broker.mjs CONFIG.json, with AEDES_MODULE naming aedes.js.
import fs from 'node:fs'
import net from 'node:net'
import tls from 'node:tls'

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'))
const { Aedes } = await import(process.env.AEDES_MODULE)
const broker = await Aedes.createBroker()

broker.authenticate = (client, username, password, done) => {
  const known = Object.hasOwn(config.passwords, username ?? '')
  const ok = known && password !== undefined && password.toString() === config.passwords[username]
  if (ok) client.user = username
  const error = ok ? null : Object.assign(new Error('not authorized'), { returnCode: 5 })
  done(error, ok)
}
broker.authorizePublish = (client, packet, done) => {
  const own = `${config.root}/${client.user === config.feeder ? '' : client.user + '/'}`
  done(packet.topic.startsWith(own) ? null : new Error('not authorized'))
}
broker.authorizeSubscribe = (client, subscription, done) => {
  done(null, subscription.topic.startsWith(`${config.root}/`) ? subscription : null)
}

const plain = net.createServer(broker.handle)
const secure = tls.createServer({ key: fs.readFileSync(config.key), cert: fs.readFileSync(config.cert) }, broker.handle)
plain.listen(config.port, '127.0.0.1')
secure.listen(config.tlsPort, '127.0.0.1')
process.on('SIGTERM', () => {
  plain.close()
  secure.close()
  broker.close(() => process.exit(0))
})
