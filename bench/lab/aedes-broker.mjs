// aedes as the lab benchmark's second broker: one plain loopback listener, anonymous clients, no
// persistence. Usage: node aedes-broker.mjs PORT, with AEDES_MODULE naming aedes.js.
import net from 'node:net'

const { Aedes } = await import(process.env.AEDES_MODULE)
const broker = await Aedes.createBroker()
const server = net.createServer(broker.handle)
server.listen(Number(process.argv[2]), '127.0.0.1')
process.on('SIGTERM', () => {
  server.close()
  broker.close(() => process.exit(0))
})
